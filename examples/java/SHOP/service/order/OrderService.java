package com.velmora.shop.service;

import com.velmora.shop.data.OrderDao;
import com.velmora.shop.model.Customer;
import com.velmora.shop.model.Order;
import com.velmora.shop.model.OrderLine;

import java.math.BigDecimal;
import java.sql.SQLException;
import java.time.LocalDate;
import java.util.List;

/**
 * Places, finds and cancels orders; checks the customer's credit first.
 */
public class OrderService {
    private static final int MAX_LINES = 50;

    private final OrderDao dao;
    private final CustomerService customers;

    public OrderService(OrderDao dao, CustomerService customers) {
        this.dao = dao;
        this.customers = customers;
    }

    public Order placeOrder(long customerId, List<OrderLine> lines) throws SQLException {
        if (lines == null || lines.isEmpty() || lines.size() > MAX_LINES) {
            throw new IllegalArgumentException("an order has 1 to " + MAX_LINES + " lines");
        }
        Customer customer = customers.findCustomer(customerId)
                                     .orElseThrow(() -> new IllegalArgumentException("no customer " + customerId));
        Order order = new Order();
        order.setCustomerId(customer.getId());
        order.setOrdered(LocalDate.now());
        order.getLines().addAll(lines);
        BigDecimal total = order.total();
        if (total.compareTo(BigDecimal.valueOf(customer.getCreditLimit())) > 0) {
            throw new IllegalStateException("credit limit exceeded");
        }
        dao.insert(order);
        return order;
    }

    public List<Order> findOrders(long customerId, LocalDate from, LocalDate to) throws SQLException {
        return dao.findByCustomer(customerId, from, to);
    }

    public boolean cancelOrder(long number, String reason) {
        try {
            Order order = dao.findByNumber(number);
            switch (order.getStatus()) {
                case OPEN -> {
                    order.setStatus(Order.OrderStatus.CANCELLED);
                    dao.update(order);
                    return true;
                }
                case SHIPPED, CANCELLED -> {
                    return false;
                }
            }
        } catch (Exception e) {
            System.out.println("cancel failed: " + reason + " " + e.getMessage());
        }
        return false;
    }
}
